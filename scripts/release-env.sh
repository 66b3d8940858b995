# Sourced (from the top of the checkout) by the scripts that build and pack the programs: what
# makes their files the same bytes from the same commit, wherever and whenever they are made.
#   SOURCE_DATE_EPOCH  the commit's time (git log -1 --format=%ct) unless it is set already:
#                      the date of every file in the .deb (CPack), in the zips and in the
#                      installer (scripts/package-windows.sh)
#   umask 022          the modes of the files made
#   NEJI_VERSION       the project's version, from project(… VERSION …) in CMakeLists.txt
#   NEJI_PREFIX_MAP    -ffile-prefix-map=<checkout>=. for every compiler (g++, mingw-w64, em++):
#                      no path of the checkout in what they write (__FILE__, debug information)
#   neji_linux_flags   sets NEJI_CXXFLAGS and NEJI_LDFLAGS: Debian's build flags with every
#                      hardening feature (dpkg-buildflags), and the prefix map
# Debian's binutils take the Windows exes' PE time stamp from SOURCE_DATE_EPOCH when strip
# writes them (scripts/build-windows.sh), CPack the dates of the .deb's members and files; gzip
# writes no name or time (cmake/Package.cmake).

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if SOURCE_DATE_EPOCH=$(git -C "$PWD" log -1 --format=%ct 2>/dev/null) && [[ -n $SOURCE_DATE_EPOCH ]]; then
    :
  else
    # Not a git checkout (an unpacked archive): the newest file of the sources stands in.
    SOURCE_DATE_EPOCH=$(find CMakeLists.txt src resources cmake scripts -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1)
    echo "release-env: no git history here; SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, the newest source's time" >&2
  fi
fi
export SOURCE_DATE_EPOCH
umask 022

NEJI_VERSION=$(bash scripts/version.sh) || return 1

NEJI_PREFIX_MAP="-ffile-prefix-map=$PWD=."

neji_linux_flags() {
  local DEB_BUILD_MAINT_OPTIONS=hardening=+all
  export DEB_BUILD_MAINT_OPTIONS
  # CMake reads no CPPFLAGS, so they join the compiler flags (they carry _FORTIFY_SOURCE).
  NEJI_CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  NEJI_LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  # dpkg-buildflags maps the folder it runs in already (reproducible=+fixfilepath); this is
  # that folder.
  [[ " $NEJI_CXXFLAGS " == *" $NEJI_PREFIX_MAP "* ]] || NEJI_CXXFLAGS+=" $NEJI_PREFIX_MAP"
}
