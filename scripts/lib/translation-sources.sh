# The folders whose texts Orvex's translations cover, as the array
# translation_sources (those that exist). Padwright (switchtool/) is a program
# of its own. Sourced by update-translations and check-translations.
translation_sources=()
for folder in app capture recording viewer shell exam patients reports dicom buttons prefs; do
  [ -d "$folder" ] && translation_sources+=("$folder")
done
