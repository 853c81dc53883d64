#include "app/runner.h"
namespace hv {
int run_main(int, char**) { return 0; }
}
