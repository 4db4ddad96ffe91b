# Installs the build into PREFIX and checks what a desktop would find there:
# the program, a valid menu entry and AppStream description, the icon at
# every size, the user's guide as shipped, and a manual page that man reads without a warning and that
# names every option of --help. Run by CTest with cmake -P.
foreach(var BUILD_DIR PREFIX DATADIR MANDIR APP_ID ICON_SIZES CHECK_ICONS GUIDE GUIDE_SOURCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")

set(errors "")
macro(problem text)
  string(APPEND errors "  ${text}\n")
endmacro()

# Installing rewrites the build's install_manifest.txt, which the user's own
# uninstall reads; keep theirs as it was.
set(manifest ${BUILD_DIR}/install_manifest.txt)
set(kept ${PREFIX}.manifest)
file(REMOVE_RECURSE ${PREFIX} ${kept})
if(EXISTS ${manifest})
  file(COPY_FILE ${manifest} ${kept})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXISTS ${kept})
  file(RENAME ${kept} ${manifest})
else()
  file(REMOVE ${manifest})
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

# The windows program where the installed tavorin finds it: without a
# display tavorin becomes it, and it ends with its own line (status 1), not
# with tavorin's word that it is missing (status 2).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${PREFIX}/bin/tavorin
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "ディスプレイがない")
  problem("tavorin did not become its windows program (status ${rc}):\n${out}")
endif()

set(share ${PREFIX}/${DATADIR})
set(desktop ${share}/applications/${APP_ID}.desktop)
set(metainfo ${share}/metainfo/${APP_ID}.metainfo.xml)
set(hicolor ${share}/icons/hicolor)

foreach(tool desktop-file-validate appstreamcli man)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing; script/setup installs it")
  endif()
endforeach()

# Warnings and hints count as failures too: the validators exit with 0 on them.
execute_process(COMMAND ${found_desktop-file-validate} ${desktop}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  problem("desktop-file-validate ${desktop}:\n${out}")
endif()
foreach(command "validate;${metainfo}" "validate-tree;${PREFIX}")
  string(REPLACE ";" " " shown "${command}")
  execute_process(COMMAND ${found_appstreamcli} ${command} --no-net --strict --explain
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    problem("appstreamcli ${shown}:\n${out}")
  endif()
endforeach()

# The entry must name the installed program and icon.
if(EXISTS ${desktop})
  file(STRINGS ${desktop} exec REGEX "^Exec=")
  file(STRINGS ${desktop} icon REGEX "^Icon=")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
  string(REGEX REPLACE "^Icon=" "" icon "${icon}")
  if(NOT EXISTS ${PREFIX}/bin/${exec} OR IS_DIRECTORY ${PREFIX}/bin/${exec})
    problem("Exec=${exec}: no such program in ${PREFIX}/bin")
  endif()
  if(NOT icon STREQUAL "tavorin")
    problem("Icon=${icon}: the icon installed is tavorin")
  endif()
else()
  problem("no desktop entry at ${desktop}")
endif()

execute_process(COMMAND ${CHECK_ICONS} ${hicolor} ${ICON_SIZES}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  problem("icons:\n${out}")
endif()

# The guide, the same document the program shows.
if(EXISTS ${PREFIX}/${GUIDE})
  file(SHA256 ${PREFIX}/${GUIDE} installed_guide)
  file(SHA256 ${GUIDE_SOURCE} source_guide)
  if(NOT installed_guide STREQUAL source_guide)
    problem("${PREFIX}/${GUIDE} differs from ${GUIDE_SOURCE}")
  endif()
  # Lintian takes an HTML file with a line of more than 512 bytes for one
  # made by a program from a source not shipped.
  file(STRINGS ${PREFIX}/${GUIDE} long_lines LENGTH_MINIMUM 513 ENCODING UTF-8)
  if(long_lines)
    problem("${PREFIX}/${GUIDE} has lines of more than 512 bytes")
  endif()
else()
  problem("no user's guide at ${PREFIX}/${GUIDE}")
endif()

# The manual page, as man shows it on a terminal of 80 columns: groff's
# warnings (a line it cannot break, say) count as faults.
set(manpage ${PREFIX}/${MANDIR}/man1/tavorin.1)
if(EXISTS ${manpage})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFSEQ=
            ${found_man} --warnings -E UTF-8 -l -Tutf8 -Z ${manpage}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    problem("man --warnings ${manpage}:\n${out}")
  endif()
  # Every option --help gives is a term of the page's own (a line of its
  # own in the rendered page, as "--find 文字列" or "-h, --help" are).
  execute_process(COMMAND ${PREFIX}/bin/tavorin --help
    RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE help)
  # No "[" may reach a list: CMake does not split a list inside brackets.
  string(REPLACE "[" " " help_words "${help}")
  string(REGEX MATCHALL "(^|[ ,])--?[a-z][a-z-]*" options "${help_words}")
  list(TRANSFORM options REPLACE "^[ ,]" "")
  list(REMOVE_DUPLICATES options)
  if(NOT rc EQUAL 0 OR NOT options)
    problem("tavorin --help gave no options (status ${rc}):\n${help}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=200 ${found_man} -l ${manpage}
    OUTPUT_VARIABLE shown ERROR_QUIET)
  string(REGEX MATCHALL "\n       -[^\n]*" terms "${shown}")
  foreach(option IN LISTS options)
    set(described FALSE)
    foreach(term IN LISTS terms)
      if(term MATCHES "[ ,]${option}( |,|$)")
        set(described TRUE)
      endif()
    endforeach()
    if(NOT described)
      problem("${manpage} does not describe ${option}, which tavorin --help gives")
    endif()
  endforeach()
else()
  problem("no manual page at ${manpage}")
endif()

if(NOT errors STREQUAL "")
  message(FATAL_ERROR "The installed files have faults:\n${errors}")
endif()
message(STATUS "Installed and validated in ${PREFIX}")
