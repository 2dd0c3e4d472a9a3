# Sourced by the scripts that run legs side by side. Each leg is the shell
# function <name>_leg; its output goes to $work/<name>.log. `run_legs NAME...`
# starts them all, waits, and reports each with the seconds it took; when any
# fails it shows the failing logs' ends, keeps $work and returns 1.
# The sourcing script sets `work` (a scratch folder) and `script` (its name).
# tests/prerequisites sources it only for the tool checks at the end.

# The Python scripts the legs run import their neighbours; no bytecode of
# theirs goes into the source tree, which a packager builds from twice.
export PYTHONDONTWRITEBYTECODE=1

run_legs() {
    for leg in "$@"; do
        (
            start=$(date +%s)
            status=0
            "${leg}_leg" || status=$?
            echo $(($(date +%s) - start)) > "$work/$leg.seconds"
            exit "$status"
        ) > "$work/$leg.log" 2>&1 &
        eval "${leg}_pid=\$!"
    done
    failed=
    for leg in "$@"; do
        eval "pid=\$${leg}_pid"
        if wait "$pid"; then
            echo "$script: $leg passed in $(cat "$work/$leg.seconds") s"
        else
            echo "$script: $leg FAILED; its log follows ($work/$leg.log)" >&2
            tail -n 60 "$work/$leg.log" >&2
            failed="$failed $leg"
        fi
    done
    if [ -n "$failed" ]; then
        echo "$script: FAILED:$failed; logs kept in $work" >&2
        return 1
    fi
}

# mingw_compiler_present: the MinGW-w64 compiler that can build the tests.
# Debian names its compilers by threading flavour; only the posix one has
# the std::mutex GoogleTest needs (the plain name is the win32 one).
mingw_compiler_present() {
    command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1
}

# wine32_present: the 32-bit Wine loader, which Debian installs apart from
# wine itself (package wine32:i386); without it no 32-bit program starts.
wine32_present() {
    [ -x /usr/lib/wine/wine ]
}

# windows_tools_missing: prints what the Windows legs lack, with the Debian
# package of each, on one line; prints nothing when they can run here.
windows_tools_missing() {
    lacking=
    mingw_compiler_present ||
        lacking="$lacking, i686-w64-mingw32-g++-posix (install g++-mingw-w64-i686-posix)"
    command -v i686-w64-mingw32-g++ >/dev/null 2>&1 ||
        lacking="$lacking, i686-w64-mingw32-g++ (install g++-mingw-w64-i686-win32)"
    command -v wine >/dev/null 2>&1 || lacking="$lacking, wine (install wine)"
    wine32_present || lacking="$lacking, 32-bit Wine /usr/lib/wine/wine (install wine32:i386)"
    [ -z "$lacking" ] || echo "${lacking#, }"
}
