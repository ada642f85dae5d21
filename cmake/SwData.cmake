# Data files the program expects beside its binaries: Languages/, Encoders/, templates/.
# They are copied into the build's output folder and installed into the same tree.
set(SW_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
file(GLOB_RECURSE SW_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${SW_DATA_DIR} ${SW_DATA_DIR}/*)
set(SW_DATA_OUTPUTS)
foreach(F ${SW_DATA_FILES})
  add_custom_command(OUTPUT ${SW_OUTPUT_DIR}/${F}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SW_DATA_DIR}/${F} ${SW_OUTPUT_DIR}/${F}
    DEPENDS ${SW_DATA_DIR}/${F})
  list(APPEND SW_DATA_OUTPUTS ${SW_OUTPUT_DIR}/${F})
endforeach()
add_custom_target(sw_data ALL DEPENDS ${SW_DATA_OUTPUTS})
install(DIRECTORY ${SW_DATA_DIR}/ DESTINATION ${SW_INSTALL_DIR})
