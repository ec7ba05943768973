// A shared library without the setup hooks, for the installer's tests.
extern "C" __attribute__((visibility("default"))) int quorbleNotASetupLibrary() { return 0; }
