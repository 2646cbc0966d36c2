// Pairs (subject, peer) of benchmark names whose time ratio main() prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {
std::vector<std::pair<std::string, std::string>> RatioPairs();
}
