# Turns a font file into a linkable, read-only byte array at build time, so the
# plug-in carries its own fonts and never looks for one on the user's system.
#
#   quorvin_embed_file(<target> <symbol> <file>)
#
# Adds a source to <target> that defines
#   extern "C" const unsigned char <symbol>[];  and  extern "C" const unsigned char <symbol>_end[];
# The bytes are pulled in by the assembler (.incbin), which is fast for large
# files and needs no generator program.
function(quorvin_embed_file target symbol file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "quorvin_embed_file: ${file} not found")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  if(WIN32)
    set(section ".section .rdata,\\\"dr\\\"")
    set(visibility "")
  else()
    set(section ".section .rodata")
    set(visibility ".hidden ${symbol}\\n.hidden ${symbol}_end\\n")
  endif()
  file(WRITE "${out}.in"
"// Generated: embeds ${file}
extern \"C\" const unsigned char ${symbol}[];
extern \"C\" const unsigned char ${symbol}_end[];
__asm__(\"${section}\\n\"
        \".global ${symbol}\\n.global ${symbol}_end\\n${visibility}\"
        \".balign 16\\n${symbol}:\\n\"
        \".incbin \\\"${file}\\\"\\n\"
        \"${symbol}_end:\\n.byte 0\\n.balign 16\\n.text\\n\");
")
  configure_file("${out}.in" "${out}" COPYONLY)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${file}")
endfunction()

# Finds a font of the Debian font packages (fonts-dejavu-core) by file name; a cross build
# embeds the same files.
function(quorvin_find_font var name)
  find_file(${var} ${name}
    PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF /usr/share/fonts/dejavu
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endfunction()
