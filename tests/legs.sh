# Sourced by the scripts that run legs side by side. Each leg is the shell
# function <name>_leg; its output goes to $work/<name>.log. `run_legs NAME...`
# starts them all, waits, and reports each with the seconds it took; when any
# fails it shows the failing logs' ends, keeps $work and returns 1.
# The sourcing script sets `work` (a scratch folder) and `script` (its name).
# tests/prerequisites sources it only for the tool checks at the end.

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

# mingw_compiler_present: Debian names the MinGW-w64 compiler by its
# threading flavour; Fedora, Arch and MSYS2 have one, plainly named.
mingw_compiler_present() {
    { command -v i686-w64-mingw32-g++-posix || command -v i686-w64-mingw32-g++; } >/dev/null 2>&1
}

# windows_tools_present: whether the Windows legs can be built and run here.
windows_tools_present() {
    mingw_compiler_present && command -v wine >/dev/null 2>&1
}
