# Where `cmake --install <build> --prefix P` puts things (relative to P), and
# the rules every installed file follows.
include(GNUInstallDirs)

# The installed tree is relocatable: the programs, the library and the
# package files find each other through relative paths, so the folders must
# be relative to the prefix.
foreach(_dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_DATADIR
             CMAKE_INSTALL_MANDIR)
  if(IS_ABSOLUTE "${${_dir}}")
    message(FATAL_ERROR "${_dir} must be relative to the installation prefix: ${${_dir}}")
  endif()
endforeach()

set(QV_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/velmorin/plugins)
set(QV_INSTALL_API_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/velmorin)
set(QV_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_DATADIR}/velmorin/examples)
set(QV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmorin)
set(QV_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# qv_install_relative(<variable> <from> <to>): the path from one installed
# folder to another, both relative to the prefix.
function(qv_install_relative variable from to)
  file(RELATIVE_PATH _relative /prefix/${from} /prefix/${to})
  if(_relative STREQUAL "")
    set(_relative .)
  endif()
  set(${variable} ${_relative} PARENT_SCOPE)
endfunction()

# The plug-in host trusts only folders that neither group nor others may
# write: the folders made by an installation must not follow a lax umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
