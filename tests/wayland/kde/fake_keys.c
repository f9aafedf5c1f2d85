/* Presses keys in a KWin session through its fake-input protocol, as a keyboard would:
 *
 *   fake_keys CODE...    presses the Linux key codes in order, then lets go of them in reverse
 *
 * e.g. `fake_keys 29 62` is Ctrl+F4. KWin must let the program use the protocol (in tests:
 * KWIN_WAYLAND_NO_PERMISSION_CHECKS=1). Exit status 0 once KWin has taken every key. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = { global, global_remove };

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s KEYCODE...\n", argv[0]);
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fake_keys: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "dravin tests", "press keys in a test");
    int ok = wl_display_roundtrip(display) >= 0;
    /* One key at a time, each taken before the next, as typed. */
    for (int i = 1; ok && i < argc; ++i) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]), 1);
        ok = wl_display_roundtrip(display) >= 0;
    }
    for (int i = argc - 1; ok && i >= 1; --i) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]), 0);
        ok = wl_display_roundtrip(display) >= 0;
    }
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
