# lumora_delay_import(TARGET DLL IMPORT_LIB [CALLED_AS_IMPORTS function...]): makes TARGET a
# library that links the functions of IMPORT_LIB (the toolchain's import library of DLL) as
# delay-loaded imports. DLL is then not in the program's import table: it is loaded at the first
# call, through the notification hook of base/win/system_info.cpp, from the system folder only. The
# resolver of delay-loaded imports (__delayLoadHelper2) comes with mingw-w64's runtime.
# CALLED_AS_IMPORTS names the functions whose headers declare them as imports (called through
# their __imp_ pointer only): the 32-bit linker drops a delay-load stub nothing calls by name,
# which would leave that pointer null, so those stubs are kept explicitly.
function(lumora_delay_import target dll import_lib)
    cmake_parse_arguments(ARG "" "" "CALLED_AS_IMPORTS" ${ARGN})
    set(triple ${LUMORA_ARCH}-w64-mingw32)
    # Made afresh in a work folder at each configure; the libraries are copied out only when they
    # differ, so that configuring again relinks nothing.
    set(lib_dir ${CMAKE_BINARY_DIR}/generated/delay/${target})
    set(out ${lib_dir}/work)
    file(REMOVE_RECURSE ${out})
    file(MAKE_DIRECTORY ${out})
    if(LUMORA_ARCH STREQUAL "i686")
        set(machine i386)
    else()
        set(machine i386:x86-64)
    endif()
    # Every function the import library offers (its __imp_ entries), so that a new call needs no
    # list here; the library's other members (GUIDs, caches of the C++ wrappers) are linked as
    # they are.
    execute_process(COMMAND ${triple}-nm -A ${import_lib}
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+ I __imp_[^\n]+" import_lines "${symbols}")
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    set(import_members "")
    foreach(line ${import_lines})
        string(REGEX REPLACE "^[^:]+:([^:]+):.*" "\\1" member "${line}")
        list(APPEND import_members ${member})
        string(REGEX REPLACE ".* I __imp_" "" name "${line}")
        if(LUMORA_ARCH STREQUAL "i686")
            # 32-bit C names carry one underscore (only one goes: comctl32's _TrackMouseEvent
            # keeps its own, and so never stands for user32's TrackMouseEvent).
            string(REGEX REPLACE "^_(.*)$" "\\1" name "${name}")
        endif()
        string(REGEX REPLACE "@[0-9]+$" "" plain "${name}")
        if(plain IN_LIST ARG_CALLED_AS_IMPORTS)
            if(LUMORA_ARCH STREQUAL "i686")
                list(APPEND kept_stubs "_${name}")
            else()
                list(APPEND kept_stubs "${name}")
            endif()
        endif()
        string(APPEND def "${name}\n")
    endforeach()
    file(WRITE ${out}/${dll}.def "${def}")
    execute_process(COMMAND ${triple}-dlltool -m ${machine} -k -d ${out}/${dll}.def -D ${dll}
                            --output-delaylib ${out}/lib${target}.a
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${triple}-ar t ${import_lib} OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" members "${members}")
    list(REMOVE_ITEM members ${import_members})
    list(FILTER members EXCLUDE REGEX "^lib[A-Za-z0-9_]+[ht]\\.o$")  # the import list's head and tail
    add_library(${target} INTERFACE)
    file(COPY_FILE ${out}/lib${target}.a ${lib_dir}/lib${target}.a ONLY_IF_DIFFERENT)
    target_link_libraries(${target} INTERFACE ${lib_dir}/lib${target}.a)
    foreach(stub ${kept_stubs})
        target_link_options(${target} INTERFACE "LINKER:--undefined=${stub}")
    endforeach()
    if(members)
        execute_process(COMMAND ${triple}-ar x ${import_lib} ${members} WORKING_DIRECTORY ${out}
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${triple}-ar rcs ${out}/lib${target}_data.a ${members} WORKING_DIRECTORY ${out}
                        COMMAND_ERROR_IS_FATAL ANY)
        file(COPY_FILE ${out}/lib${target}_data.a ${lib_dir}/lib${target}_data.a ONLY_IF_DIFFERENT)
        target_link_libraries(${target} INTERFACE ${lib_dir}/lib${target}_data.a)
    endif()
endfunction()
