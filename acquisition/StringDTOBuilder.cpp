#include "acquisition/StringDTOBuilder.h"

#include <cstdio>

namespace {

// One value as printf's "%f" writes it (fixed point, six decimals). A float
// widened to double needs at most 39 integer digits, so the buffer always
// suffices; the fallback only guards against a future change of the type.
void AppendFixed(std::string& out, float value) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    if (length < 0) {
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof text) {
        out.append(text, static_cast<std::size_t>(length));
        return;
    }
    std::string wide(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&wide[0], wide.size(), "%f", static_cast<double>(value));
    wide.resize(static_cast<std::size_t>(length));
    out += wide;
}

void AppendArray(std::string& out, const std::vector<float>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendFixed(out, values[i]);
    }
    out += ']';
}

}  // namespace

std::string StringDTOBuilder::BuildStringModel(const std::vector<float>& left, const std::vector<float>& right) const {
    std::string result;
    // A hint only: every value takes several characters.
    result.reserve(left.size() + right.size());
    result += "{\"LeftBuffer\":";
    AppendArray(result, left);
    result += ",\"RightBuffer\":";
    AppendArray(result, right);
    result += "}<EOF>";
    return result;
}
