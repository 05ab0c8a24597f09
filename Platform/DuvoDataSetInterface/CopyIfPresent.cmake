# cmake -DSRC=file -DDST=file -P CopyIfPresent.cmake: copies SRC over DST when SRC
# exists (and differs), so a data file written later still reaches the build.
if(EXISTS "${SRC}")
  get_filename_component(dst_dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dst_dir}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${SRC}" "${DST}")
endif()
