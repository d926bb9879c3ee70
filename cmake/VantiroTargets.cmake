# Build habits shared by every target: one options target, source globbing per folder.

add_library(vantiro_options INTERFACE)
target_compile_features(vantiro_options INTERFACE cxx_std_20)
target_compile_options(vantiro_options INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wold-style-cast -Wformat=2 -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=compatible-local>
    $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
target_compile_definitions(vantiro_options INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_FOREACH)
if(VANTIRO_WERROR)
    target_compile_options(vantiro_options INTERFACE -Werror)
endif()
if(VANTIRO_SANITIZE)
    target_compile_options(vantiro_options INTERFACE -fsanitize=${VANTIRO_SANITIZE} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_link_options(vantiro_options INTERFACE -fsanitize=${VANTIRO_SANITIZE})
endif()

# vantiro_glob(<var> <folder>...): the .cpp files directly in each folder.
function(vantiro_glob var)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND files ${found})
    endforeach()
    if(NOT files)
        set(files "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
    endif()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# The byte-level code (text, byte buffers, frames, row parsers) also builds with -Wconversion.
function(vantiro_byte_level_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
        if(src MATCHES "/common/(pack/.*|Text|ByteBuffer|RowSplitter)\\.cpp$" OR src MATCHES "/common/pack/")
            set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-Wconversion;-Wsign-conversion")
        endif()
    endforeach()
endfunction()
