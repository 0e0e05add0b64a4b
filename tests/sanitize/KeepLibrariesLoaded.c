/* Preloaded in sanitized runs only. The graphics driver and its loader are unloaded at SDL_Quit
 * while still holding memory; once unloaded, their frames have no module name, so the leak
 * checker can neither name nor suppress them. Keeping every library loaded lets lsan.supp name
 * the driver's leaks and leaves ours reported. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
