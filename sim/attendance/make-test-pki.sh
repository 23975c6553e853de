#!/bin/sh
# Makes the test authorities and server certificates of the fake attendance
# services in the folder given, afresh at every build: nothing here is ever
# committed, and the authorities' keys are gone once they have signed.
#   ca.pem                 the authority the development roots trust
#   server.pem server.key  127.0.0.1, signed by ca.pem
#   rogue-ca.pem           an authority nobody trusts
#   rogue.pem rogue.key    127.0.0.1, signed by rogue-ca.pem
set -eu
out=$1
mkdir -p "$out"
work=$(mktemp -d "$out/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

authority() { # name subject
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$work/$1.key" -out "$work/$1.pem" -days 3650 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
server() { # name authority
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=127.0.0.1" 2>/dev/null
    printf '%s\n' "subjectAltName=IP:127.0.0.1" "basicConstraints=CA:FALSE" \
        "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" > "$work/$1.ext"
    openssl x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" \
        -set_serial "0x$(openssl rand -hex 8)" -days 825 -extfile "$work/$1.ext" \
        -out "$work/$1.pem" 2>/dev/null
}

authority ca "HX Sim Test Authority"
authority rogue-ca "HX Sim Rogue Authority"
server server ca
server rogue rogue-ca
chmod 600 "$work/server.key" "$work/rogue.key"
for f in ca.pem rogue-ca.pem server.pem server.key rogue.pem rogue.key; do
    mv "$work/$f" "$out/$f"
done
