// A program that exports, besides the JSON builder, one function of a
// namespace of the program's own: check_exports.sh must reject it.
namespace textroom {
void PlantedExport();
void PlantedExport() {}
}  // namespace textroom

int main() {
    textroom::PlantedExport();
    return 0;
}
