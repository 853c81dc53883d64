/*
 * Declares the entry point whose result becomes the process exit code.
 */
#pragma once
namespace hv {
int run_main(int argc, char** argv);
}
