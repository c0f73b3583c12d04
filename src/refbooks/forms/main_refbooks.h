#pragma once
// The main window's reference-book pages (organisation, suppliers,
// producers, primary documents, goods; one file each: page_*.h) and their
// registration.

// Registers the pages and their menu rows with the main window.
void RegisterRefbookPages();
