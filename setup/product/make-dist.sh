#!/usr/bin/env bash
# make-dist.sh: builds the editor's distributable setup folder and its archive.
#   make-dist.sh EDITOR SETUP-BIN COMPILER BINDER PRODUCT-SOURCE STAGE DIST ARCHIVE
# EDITOR: the built editor; SETUP-BIN: the engine, oqa.lib, the installer
# library and plug-ins; COMPILER, BINDER: zelvosetup-compile, zelvosetup-bind;
# PRODUCT-SOURCE: setup/product; STAGE: a work folder; DIST: build/dist;
# ARCHIVE: the self-contained .tar.gz of DIST.
set -euo pipefail
editor="$1" bin="$2" compiler="$3" binder="$4" source="$5" stage="$6" dist="$7" archive="$8"

rm -rf "$stage" "$dist"
mkdir -p "$stage/resources/plugins" "$dist/data"

# The installed editor carries no debug information.
objcopy --strip-debug "$editor" "$stage/ZelvoMap"

# The database: wixl reads its files beside the source.
cp "$source/zelvomap.svg" "$stage/"
packages=$("$source/list-packages.sh" "$editor")
sed -e "s/@ZELVOMAP_PRODUCT_CODE@/$(sed -n 's/^@productcode //p' "$source/ZelvoMapSetup.script")/" \
    -e "s/@PROJECT_VERSION@/$(sed -n 's/^@version //p' "$source/ZelvoMapSetup.script")/" \
    -e "s|@ZELVOMAP_BINARY@|ZelvoMap|" "$source/ZelvoMap.wxs.in" > "$stage/ZelvoMap.wxs"
(cd "$stage" && wixl -o ZelvoMapSetup.msi ZelvoMap.wxs)

# The carried script, and the database's components bound to its commands.
# The editor's component carries the program's size for the pages' size texts.
sed -e "/^@version /a @component ZelvoMap $(stat -c %s "$stage/ZelvoMap")" "$source/ZelvoMapSetup.script" > "$stage/ZelvoMapSetup.script"
"$compiler" "$stage/ZelvoMapSetup.script" "$stage/ZelvoMapSetup.stored"
"$binder" "$stage/ZelvoMapSetup.msi" "$stage/ZelvoMapSetup.stored"

# The resource archive: the wizard's page forms with their rules, the licence
# and the product icon, the prerequisite check, the plug-in.
cp "$source"/*.dfm "$source"/*.dfm.oqaf "$source/license.txt" "$source/zelvomap.svg" "$stage/resources/"
sed -e "s/@ZELVOMAP_PACKAGES@/$packages/" "$source/resources/prereq.sh.in" > "$stage/resources/prereq.sh"
chmod 755 "$stage/resources/prereq.sh"
cp "$bin/plugins/msisetupplugin.so" "$stage/resources/plugins/"
# Deflate rather than 7z's default LZMA: every run of the setup unpacks the
# archive first, and inflating it takes a third of the processor time, for a
# fifth more bytes.
(cd "$stage/resources" && 7z a -bd -y -m0=Deflate -mx=5 "$dist/ZelvoMapSetup.res" . > /dev/null)

cat "$bin/ZelvoMapSetup" "$stage/ZelvoMapSetup.stored" > "$dist/ZelvoMapSetup"
chmod 755 "$dist/ZelvoMapSetup"
cp "$bin/oqa.lib" "$bin/libostrelinstaller.so" "$dist/"
cp "$stage/ZelvoMapSetup.msi" "$dist/"

tar -C "$(dirname "$dist")" -czf "$archive" "$(basename "$dist")"
