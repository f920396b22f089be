// Fitting a text into a number of columns by cutting out its middle, so that
// both its start and its end still show.
#pragma once
#include <string>

// text when it has at most n characters; else its start, "...", and its end,
// n characters in all (the start gets the odd one). n below 5 keeps the start only.
std::string shorten_middle(const std::string& text, int n);
