#pragma once
// One problem found in a data file, named by file, object, component and field.
#include <string>

namespace eng {

struct DataProblem {
  std::string file, object, component, field, message;
  std::string text() const;
};

}  // namespace eng
