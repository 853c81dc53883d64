// What SDL's audio backend calls from its own page script, which the linker cannot see:
// asked for here, by the call that opens the sound at the first touch (app/web_main.cpp).
// Without them, opening the device threw and the game stayed silent in the browser.
mergeInto(LibraryManager.library, {
  hv_audio_support__deps: ['$autoResumeAudioContext', '$dynCall'],
  hv_audio_support: function () {},
});
