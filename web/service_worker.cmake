# Writes the service worker with the build's id: a digest of every file it keeps, so the worker
# changes exactly when the build does.
#   cmake -DTEMPLATE=sw.js.in -DOUT=DIR -P service_worker.cmake
set(digests "")
foreach(name index.html game.js game.wasm game.data manifest.webmanifest icon-192.png icon-512.png)
    file(SHA256 ${OUT}/${name} digest)
    string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 BUILD_ID)
configure_file(${TEMPLATE} ${OUT}/sw.js @ONLY)
