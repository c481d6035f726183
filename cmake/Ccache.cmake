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
# took 0.31 s, 0.14 s with it). QOR_CCACHE=OFF turns it off.
option(QOR_CCACHE "Compile through ccache when it is installed" ON)
if(QOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QOR_CCACHE_PROGRAM ccache)
  if(QOR_CCACHE_PROGRAM)
    set(QOR_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        CCACHE_INODECACHE=1 CCACHE_SLOPPINESS=pch_defines,time_macros
        ${QOR_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${QOR_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QOR_CCACHE_LAUNCHER})
  endif()
endif()
