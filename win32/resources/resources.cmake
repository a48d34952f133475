# The resources of a Windows program: its manifest, the program's icon and a
# version resource that names the project's version and copyright line.
#   ortalvinWindowsResources(TARGET FILE DESCRIPTION MANIFEST-TEMPLATE)
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ortalvinResources "${CMAKE_CURRENT_LIST_DIR}")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" ortalvinCopyright REGEX "^Copyright" LIMIT_COUNT 1)

function(ortalvinWindowsResources target file description manifestTemplate)
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/${target}.ico")
  set(iconSizes
    "${PROJECT_SOURCE_DIR}/window/resources/ortalvin-16.png"
    "${PROJECT_SOURCE_DIR}/window/resources/ortalvin-32.png"
    "${PROJECT_SOURCE_DIR}/window/resources/ortalvin-48.png"
    "${ortalvinResources}/ortalvin-256.png")
  add_custom_command(OUTPUT "${icon}"
    COMMAND Python3::Interpreter "${ortalvinResources}/make_ico.py" "${icon}" ${iconSizes}
    DEPENDS "${ortalvinResources}/make_ico.py" ${iconSizes}
    VERBATIM)
  set(MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  set(ICON "${icon}")
  set(FILE "${file}")
  set(DESCRIPTION "${description}")
  set(COPYRIGHT "${ortalvinCopyright}")
  get_filename_component(INTERNAL_NAME "${file}" NAME_WE)
  configure_file("${manifestTemplate}" "${MANIFEST}" @ONLY)
  configure_file("${ortalvinResources}/program.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc"
                 @ONLY)
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}.rc" PROPERTIES
    OBJECT_DEPENDS "${icon};${MANIFEST}")
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
endfunction()
