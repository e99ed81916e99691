# The program's pictures, drawn by tools/draw_icons.py into ${VEL_ICON_DIR} at build time.
# Resource scripts find them there: add ${VEL_ICON_DIR} to the resource compiler's include path.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VEL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VEL_ICON_FILES ${VEL_ICON_DIR}/base.ico ${VEL_ICON_DIR}/state0.ico ${VEL_ICON_DIR}/state1.ico
    ${VEL_ICON_DIR}/state2.ico)
add_custom_command(
  OUTPUT ${VEL_ICON_FILES}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/draw_icons.py ${VEL_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/draw_icons.py
  COMMENT "Drawing the program's pictures"
  VERBATIM)
add_custom_target(vel_icons DEPENDS ${VEL_ICON_FILES})

# vel_add_icon_resources(target): puts the pictures into a Windows program's resources
# (ids in src/platform/win32/tray_resource_ids.h), redrawn when the drawing changes.
if(WIN32)
  enable_language(RC)
endif()
function(vel_add_icon_resources target)
  set(rc ${CMAKE_SOURCE_DIR}/src/platform/win32/tray_icons.rc)
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE ${VEL_ICON_DIR} ${CMAKE_SOURCE_DIR}/src)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VEL_ICON_FILES}")
  add_dependencies(${target} vel_icons)
endfunction()
