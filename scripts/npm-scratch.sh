# Sourced by the scripts that install npm packages into a scratch folder: $work (removed on
# exit), npm without its notices, and install_into_work WHO ARGS... (npm install ARGS there;
# on failure npm's log, and WHO's message).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
install_into_work() {
    local who=$1
    shift
    (cd "$work" && npm init -y > /dev/null && npm install --no-save "$@" > install.log 2>&1) ||
        { cat "$work/install.log" >&2; echo "$who: npm could not install $*" >&2; exit 1; }
}
