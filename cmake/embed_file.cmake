# Builds a file's bytes into a program, for hosts without resource files.
#
#   include(cmake/embed_file.cmake)
#   embed_file(<target> <file> <name>)
#
# adds to <target> a generated source that defines, for a qualified <name>
# such as app::kPicture,
#
#   const std::uint8_t app::kPicture[];    // the file's bytes
#   const std::size_t app::kPictureSize;   // how many
#
# and remakes it whenever the file changes. Declare both `extern` where they
# are used. The source is made by running this same file as a script:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<name> -P embed_file.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT NAME MATCHES "^((.*)::)?([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "embed_file: not a C++ name: ${NAME}")
  endif()
  set(namespace "${CMAKE_MATCH_2}")
  set(symbol "${CMAKE_MATCH_3}")
  file(SIZE "${INPUT}" size)
  file(READ "${INPUT}" hex HEX)
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  if(size EQUAL 0)
    set(bytes "0")  # an array cannot be empty; the size stays 0
  endif()
  get_filename_component(file_name "${INPUT}" NAME)
  set(text "// ${file_name}, made by cmake/embed_file.cmake: do not edit.\n")
  string(APPEND text "#include <cstddef>\n#include <cstdint>\n\n")
  if(namespace)
    string(APPEND text "namespace ${namespace} {\n\n")
  endif()
  string(APPEND text "extern const std::uint8_t ${symbol}[];\n")
  string(APPEND text "extern const std::size_t ${symbol}Size;\n\n")
  string(APPEND text "const std::uint8_t ${symbol}[] = {\n${bytes}\n};\n")
  string(APPEND text "const std::size_t ${symbol}Size = ${size};\n")
  if(namespace)
    string(APPEND text "\n}  // namespace ${namespace}\n")
  endif()
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(EMBED_FILE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(embed_file target input name)
  get_filename_component(input "${input}" ABSOLUTE)
  string(REPLACE "::" "_" source_name "${name}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${source_name}.cpp")
  get_filename_component(file_name "${input}" NAME)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
            -P ${EMBED_FILE_SCRIPT}
    DEPENDS "${input}" "${EMBED_FILE_SCRIPT}"
    COMMENT "Embedding ${file_name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
