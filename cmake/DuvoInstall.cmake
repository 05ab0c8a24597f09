# cmake --install: the add-in, the interface and platform libraries, the sample host
# (and the local cloud service when it is built), the record-definition file and the
# category data.
set(duvo_installed_libraries
    TeskDevService TeskModelInterface DuvoCollaboration DuvoModelBase DuvoCommonSettings
    Tabkit DuvoDataSetInterface DuvoComponent DuvoCategoryInfoAndPropInfoInterface DuvoCommonData
    MepDataSet)
set(duvo_installed_programs SampleHost DuvoCloudService)
foreach(target IN LISTS duvo_installed_libraries duvo_installed_programs)
  if(TARGET ${target})
    install(TARGETS ${target}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/MepDataSet.ddt ${PROJECT_SOURCE_DIR}/data/categories.txt
  DESTINATION ${DUVO_INSTALL_DATADIR})
