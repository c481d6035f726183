# Compiles through ccache when it is installed (scripts/setup.sh installs it).
# Paths under the checkout are hashed relative to the build folder and the
# build folder itself is left out of the hash, so a fresh clone in another
# folder reuses what an earlier clone compiled. The depend mode hashes the
# compiler's own dependency list instead of running the preprocessor first,
# which a unit that is not in the cache would otherwise pay for. Units with a
# precompiled header are cached too (the header's defines and time macros are
# not hashed apart). A hit hashes every header its unit included, to see
# that none changed; the inode cache keeps each file's hash by its device,
# inode, size and times, so the headers that most units share (the standard
# library, glm, fmt, the JSON libraries and the engine's common ones) are
# read once instead of once per unit (a hit of the largest library batch
# took 0.31 s, 0.14 s with it). A precompiled header is hashed by the
# checksum its compile writes beside it (cmake/pch_checksum.sh), not read
# whole by every unit that takes it. QOR_CCACHE=OFF turns it off.
option(QOR_CCACHE "Compile through ccache when it is installed" ON)
if(QOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QOR_CCACHE_PROGRAM ccache)
  if(QOR_CCACHE_PROGRAM)
    # ccache reads $NAME in its settings as the environment variable NAME,
    # with no way to write a dollar sign itself: for a checkout in
    # "/home/$work/" the paths are hashed relative to the nearest folder
    # above whose path has none (so such a checkout shares its results with
    # clones in its own folder only), or as they are.
    set(qor_ccache_base "${PROJECT_SOURCE_DIR}")
    while(qor_ccache_base MATCHES "[$]")
      get_filename_component(qor_ccache_base "${qor_ccache_base}" DIRECTORY)
    endwhile()
    set(qor_ccache_settings CCACHE_NOHASHDIR=1)
    if(NOT qor_ccache_base STREQUAL "/")
      list(PREPEND qor_ccache_settings "CCACHE_BASEDIR=${qor_ccache_base}")
    endif()
    # The settings go to ccache through env(1), where there is one: a
    # `cmake -E env` took 11 ms of processor time a compile, env 1 ms.
    find_program(QOR_ENV_PROGRAM env)
    mark_as_advanced(QOR_ENV_PROGRAM)
    set(qor_env ${CMAKE_COMMAND} -E env)
    if(QOR_ENV_PROGRAM)
      set(qor_env ${QOR_ENV_PROGRAM})
    endif()
    set(QOR_CCACHE_LAUNCHER ${qor_env} ${qor_ccache_settings} CCACHE_DEPEND=1
        CCACHE_INODECACHE=1 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=1
        ${QOR_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${QOR_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QOR_CCACHE_LAUNCHER})
    # The compiles of the precompiled headers' owners (cmake/QorPrecompiledHeaders.cmake).
    set(QOR_PCH_COMPILER_LAUNCHER sh ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.sh ${QOR_CCACHE_PROGRAM}
        ${QOR_CCACHE_LAUNCHER})
  endif()
endif()
