# The extension module, built against the CPython 3.14 named by VELMIC_PYTHON (tools/setup.sh
# provides one). Its include directories are asked of the interpreter itself: a relocated
# interpreter reports its build-time paths through sysconfig, so the folders under sys.prefix
# are tried as well.
set(VELMIC_PYTHON "" CACHE FILEPATH "CPython 3.14 interpreter to build the module for")
if(NOT VELMIC_PYTHON)
  message(FATAL_ERROR "Set VELMIC_PYTHON to a CPython 3.14 interpreter (tools/setup.sh prints one)")
endif()
execute_process(
  COMMAND ${VELMIC_PYTHON} -c [=[
import os, sys, sysconfig
candidates = [sysconfig.get_paths()["include"], os.path.join(sys.prefix, "include", "python3.14")]
include = next(d for d in candidates if os.path.exists(os.path.join(d, "Python.h")))
print(include + ";" + os.path.join(sys.prefix, "include") + ";" + sysconfig.get_config_var("EXT_SUFFIX"), end="")
]=]
  OUTPUT_VARIABLE python_facts RESULT_VARIABLE python_status)
if(NOT python_status EQUAL 0)
  message(FATAL_ERROR "${VELMIC_PYTHON} has no Python.h: it cannot build the module")
endif()
list(GET python_facts 0 VELMIC_PYTHON_INCLUDE)
list(GET python_facts 1 VELMIC_PYTHON_PREFIX_INCLUDE)
list(GET python_facts 2 VELMIC_PYTHON_EXT_SUFFIX)

file(GLOB module_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/velmic.cpp
  ${CMAKE_SOURCE_DIR}/src/binding/*.cpp
  ${CMAKE_SOURCE_DIR}/src/python_objects/*.cpp)
add_library(velmic MODULE ${module_sources})
target_include_directories(velmic SYSTEM PRIVATE ${VELMIC_PYTHON_INCLUDE} ${VELMIC_PYTHON_PREFIX_INCLUDE})
target_link_libraries(velmic PRIVATE velmic_core velmic_warnings)
set_target_properties(velmic PROPERTIES
  PREFIX "" OUTPUT_NAME velmic SUFFIX "${VELMIC_PYTHON_EXT_SUFFIX}"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# PyInit_velmic is the only exported symbol; the C++ runtime stays private to the module. The
# version script also hides the GNU "unique" symbols that inline library templates (std::to_string)
# would otherwise export despite hidden visibility.
target_link_options(velmic PRIVATE -Wl,--exclude-libs,ALL
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/velmic_module.map)
set_property(TARGET velmic APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/velmic_module.map)
