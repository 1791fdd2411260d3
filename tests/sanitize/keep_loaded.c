/* Preloaded by `make sanitize` into every test process: a library opened at run time stays
 * mapped until the process exits. SDL opens the GL driver for its windows and closes it when
 * video shuts down; once unmapped, blocks that only the driver's globals pointed to are reported
 * as leaks against an unknown module (or against whatever library is mapped there later), where
 * no suppression can name them. Kept mapped, the leak check scans those globals like any other
 * and names the library of every frame. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
