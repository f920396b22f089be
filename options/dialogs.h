// The Configuration, Colour and Confirmations dialogs.
#pragma once

// Edits the commands, paths and numbers; OK applies, Cancel restores.
void configuration_dialog();
// Edits the 18 colours: 0 after OK, -1 after Cancel (colours restored).
int colour_dialog();
// The same for the main loop: true after OK.
bool colours_dialog();
// Switches the five confirmations on and off.
void confirmations_dialog();
