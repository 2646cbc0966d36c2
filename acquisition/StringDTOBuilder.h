#pragma once
#include <string>
#include <vector>


#if defined(_WIN32) && defined(ACQUISITION_SHARED)
#  define STRINGDTO_API __declspec(dllexport)
#else
#  define STRINGDTO_API
#endif

// JSON transfer model of a left and a right sample buffer, closed by "<EOF>".
class STRINGDTO_API StringDTOBuilder {
public:
    std::string BuildStringModel(const std::vector<float>& left, const std::vector<float>& right) const;
};
