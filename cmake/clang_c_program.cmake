# A Windows program written in C, built by clang and lld instead of the project's mingw g++, with
# the same mingw-w64 headers and C runtime and no C++ runtime at all: the proof that a host built
# by another compiler can use Panorel's C interface.
#
# lumora_find_clang() sets LUMORA_CLANG (empty when clang or lld is missing) and
# LUMORA_CLANG_FLAGS, the target flags for compiling and linking.
# lumora_clang_c_program(TARGET OUTPUT exe SOURCES files... [LINK files...] [FLAGS flags...]
#                        [DEPENDS targets...]) builds exe as part of "all" under target TARGET.
function(lumora_find_clang)
    find_program(LUMORA_CLANG_EXE NAMES clang clang-14)
    find_program(LUMORA_LLD_EXE NAMES ld.lld ld.lld-14)
    if(NOT LUMORA_CLANG_EXE OR NOT LUMORA_LLD_EXE)
        set(LUMORA_CLANG "" PARENT_SCOPE)
        return()
    endif()
    # libgcc (64-bit division, stack probes) comes from the mingw gcc's own folder, which clang's
    # driver does not know; the sysroot keeps the build machine's /usr/include out of the search.
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(libgcc_dir ${libgcc} DIRECTORY)
    set(LUMORA_CLANG ${LUMORA_CLANG_EXE} PARENT_SCOPE)
    set(LUMORA_CLANG_FLAGS --target=${LUMORA_ARCH}-w64-mingw32 --sysroot=/usr/${LUMORA_ARCH}-w64-mingw32
        -fuse-ld=lld -L${libgcc_dir} PARENT_SCOPE)
endfunction()

function(lumora_clang_c_program target)
    cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;LINK;FLAGS;DEPENDS" ${ARGN})
    get_filename_component(out_dir ${ARG_OUTPUT} DIRECTORY)
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
        COMMAND ${LUMORA_CLANG} ${LUMORA_CLANG_FLAGS} -std=c99 -O2 -Wall -Wextra -pedantic
                -DUNICODE -D_UNICODE -DWINVER=0x0601 -D_WIN32_WINNT=0x0601 -I${CMAKE_SOURCE_DIR}
                ${ARG_FLAGS} ${ARG_SOURCES} ${ARG_LINK} -o ${ARG_OUTPUT}
        DEPENDS ${ARG_SOURCES} ${ARG_DEPENDS} ${CMAKE_SOURCE_DIR}/webhost/panorel_c.h
        COMMENT "Building ${ARG_OUTPUT} with clang"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
    if(ARG_DEPENDS)
        add_dependencies(${target} ${ARG_DEPENDS})
    endif()
endfunction()
