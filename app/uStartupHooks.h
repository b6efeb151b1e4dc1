#pragma once
// Hidden switches for screenshots and the start-up benchmark, read from the
// environment; without them the program behaves as always.
//   VELMORA_SNAPSHOT_DIR=<folder>  the login and then the main window, the users
//       window, the console (developer mode), the summary, options and about box grab themselves
//       to <folder>/*.png; the login goes through with the preselected user and the
//       program ends afterwards.
//   VELMORA_EXIT_AT_LOGIN=1  the program ends as soon as the login window is painted.

class TLoginFM;
class TMainFM;

void installLoginHooks(TLoginFM *login);
void installMainHooks(TMainFM *main);
