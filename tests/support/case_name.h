#pragma once
// Table cases carry a `name`. GoogleTest prints a test's parameter through a PrintTo it finds by
// argument-dependent lookup; without one, test listings show a dump of the case's bytes. A test
// file brings this one into the namespace of its case types with `using test_support::PrintTo;`.
#include <ostream>

namespace test_support {

template <class Case>
requires requires(const Case& c, std::ostream& os) { os << c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace test_support
