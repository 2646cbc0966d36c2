#pragma once
#include <string>
#include <vector>

// The builder is the one function the executable exports. On Windows the
// object that defines it marks it for the export table; elsewhere it keeps
// default visibility so the link can place it in the dynamic symbol table.
#if defined(_WIN32)
#if defined(STRINGDTO_BUILDING)
#define STRINGDTO_API __declspec(dllexport)
#else
#define STRINGDTO_API
#endif
#elif defined(__GNUC__)
#define STRINGDTO_API __attribute__((visibility("default")))
#else
#define STRINGDTO_API
#endif

// JSON transfer model of a left and a right sample buffer, closed by "<EOF>".
class STRINGDTO_API StringDTOBuilder {
public:
    std::string BuildStringModel(const std::vector<float>& left, const std::vector<float>& right) const;
};
