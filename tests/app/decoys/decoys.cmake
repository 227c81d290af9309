# The decoy DLL (copied by the tests under the names of system DLLs) and its control program.
add_library(LumoraDecoy SHARED ${CMAKE_CURRENT_LIST_DIR}/decoy_dll.cpp)
set_target_properties(LumoraDecoy PROPERTIES PREFIX "" OUTPUT_NAME LumoraDecoy)
target_link_options(LumoraDecoy PRIVATE -Wl,--kill-at)
add_executable(prog_DecoyControl ${CMAKE_CURRENT_LIST_DIR}/decoy_control.cpp)
set_target_properties(prog_DecoyControl PROPERTIES OUTPUT_NAME DecoyControl)
target_link_libraries(prog_DecoyControl PRIVATE version)
target_link_options(prog_DecoyControl PRIVATE -municode)
list(APPEND LUMORA_TEST_PROGRAMS LumoraDecoy prog_DecoyControl)
