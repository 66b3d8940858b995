// Writes the scenario table (tests/scenarios) as JSON to its output, as the C++ reader reads
// it, with the expectations that hold on the page: the page's harness (tests/ui/web) replays
// the cases from there.
#include "support/Scenario.h"

#include <cstdio>
#include <stdexcept>

int main()
{
    try {
        const std::string json = ScenariosAsJson(ReadScenarios(), "web");
        return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenario_json: %s\n", e.what());
        return 1;
    }
}
