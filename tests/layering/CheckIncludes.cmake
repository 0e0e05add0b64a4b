cmake_minimum_required(VERSION 3.25)
# Include rules that the layers' include roots cannot enforce by themselves, checked over every
# source and header below SOURCE_DIR/src (run with cmake -DSOURCE_DIR=... -P):
# - no include climbs with "..": it would reach a folder past the layer's root;
# - SDL, OpenGL, OpenAL and POSIX headers only in src/platform/ (the system's own folders are on
#   every compiler's search path, so a missing include root would not stop them);
# - luabind stays out of headers: only the binding header and the script host's call headers
#   bring it whole; any other header may name luabind's forward declarations alone.
set(allowed_luabind_headers util/LuaBinding.h script/ScriptCalls.h script/ScriptMethodCallback.h)
set(luabind_forward_headers luabind/lua_include.hpp luabind/lua_state_fwd.hpp luabind/object_fwd.hpp)
set(platform_only "^(SDL|GL/|AL/|unistd\\.h|dirent\\.h|fcntl\\.h|pwd\\.h|spawn\\.h|pthread\\.h|dlfcn\\.h|signal\\.h|termios\\.h|poll\\.h|sys/)")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults)
foreach(file ${files})
  file(STRINGS "${SOURCE_DIR}/src/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "(^|/)\\.\\./")
      list(APPEND faults "${file}: ${name} climbs out of its folder")
    endif()
    if(name MATCHES "${platform_only}" AND NOT file MATCHES "^platform/")
      list(APPEND faults "${file}: ${name} belongs to the platform layer")
    endif()
    if(name MATCHES "^luabind/" AND file MATCHES "\\.h$" AND NOT file IN_LIST allowed_luabind_headers
       AND NOT name IN_LIST luabind_forward_headers)
      list(APPEND faults "${file}: ${name} in a header (binding files include util/LuaBinding.h)")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Include rules broken:\n  ${text}")
endif()
message(STATUS "${count} files keep the include rules")
