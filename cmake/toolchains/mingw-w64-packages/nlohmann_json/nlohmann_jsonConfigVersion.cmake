# The version is the Linux package's: it is the same header set.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
