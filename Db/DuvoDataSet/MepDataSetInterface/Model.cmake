# Sources of the settings object model and dataset facade: every .cpp of this
# folder, picked up again at each build so that new entity files join in.
file(GLOB DUVO_MODEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

# The add-in must really unload at dlclose. GCC's unique symbols (vague-linkage
# statics of inline functions and templates) would pin it in memory, and so would
# a never-unloaded library that binds to template code the add-in exports; the
# version script keeps everything but the add-in's own symbols local. Both apply
# to the targets of this folder, of which only the add-in links.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-gnu-unique)
endif()
add_link_options("LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/MepDataSet.map")
