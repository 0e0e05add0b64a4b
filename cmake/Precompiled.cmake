# Precompiled third-party headers. luabind (with Boost) costs several seconds a file to parse,
# and gtest about one; each is parsed once per build instead, by a target that exists only for
# that, and reused by the targets whose flags match it.
#
# Only files that bring in luabind themselves get the luabind header: for every other file,
# loading the big precompiled header costs more than it saves, and it would let a file use
# names it never includes. The header is third-party only, so a layer sees through it nothing
# of its own or a higher layer's; the layering checks compile without it.
option(OSTRIN_PCH "Precompile the third-party headers" ON)

set(OSTRIN_LUABIND_USERS_REGEX "#[ \t]*include[ \t]*[<\"](util/LuaBinding\\.h|script/ScriptCalls\\.h|script/ScriptMethodCallback\\.h|luabind/luabind\\.hpp)[>\"]")

# A target whose one job is the precompiled header; LINKS give it the flags of its users.
function(ostrin_pch_donor target)
  cmake_parse_arguments(PARSE_ARGV 1 PCH "" "" "HEADERS;LINKS")
  if(NOT OSTRIN_PCH)
    return()
  endif()
  add_library(${target} OBJECT "${CMAKE_SOURCE_DIR}/cmake/PchAnchor.cpp")
  target_link_libraries(${target} PRIVATE ${PCH_LINKS})
  target_compile_options(${target} PRIVATE ${OSTRIN_WARNINGS})
  target_precompile_headers(${target} PRIVATE ${PCH_HEADERS})
endfunction()

# Lets `target` reuse `donor`'s header. With LUABIND_USERS, only its sources that include one of
# the luabind-bringing headers do.
function(ostrin_reuse_pch target donor)
  cmake_parse_arguments(PARSE_ARGV 2 PCH "LUABIND_USERS" "" "")
  if(NOT OSTRIN_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(users 0)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    set(use TRUE)
    if(PCH_LUABIND_USERS)
      file(STRINGS "${source}" hits REGEX "${OSTRIN_LUABIND_USERS_REGEX}")
      if(NOT hits)
        set(use FALSE)
      endif()
    endif()
    if(use)
      math(EXPR users "${users} + 1")
    else()
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(users GREATER 0)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
  endif()
endfunction()
