/* Dear ImGui's font baking calls into stb_truetype and stb_rect_pack; the
   distribution builds it against the shared stb library. Building the
   implementation here keeps the plug-in free of that run-time dependency and
   its symbols hidden. */
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
