// Runs inside the game's module before it starts: the data folder, and the page's query
// string as command-line options (?lang=eng&seed=7 → --lang eng --seed 7).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.HAULVILLE_DATA = '/data';
});
Module.arguments = Module.arguments || [];
if (typeof location !== 'undefined') {
  new URLSearchParams(location.search).forEach(function (value, key) {
    if (['lang', 'seed', 'scene', 'verbose'].indexOf(key) < 0) return;
    Module.arguments.push('--' + key);
    if (key !== 'verbose') Module.arguments.push(value);
  });
}
