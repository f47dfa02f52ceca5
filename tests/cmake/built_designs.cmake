# multiplayer_write_test_designs(<folder>)
#
# The build's part in the connection string: Data Sources that hold ';',
# quotes or blanks at their ends, each written into <folder>/<case>.design
# the way every copy of the program gets it. design_build_test.cpp reads
# them back with the program's own reader, from this build and from the
# Windows build (tests/windows), whose designs a program built for this
# machine writes.
function(multiplayer_write_test_designs dir)
  foreach(case
      "Plain|/srv/plain/multiplayer.mdb"
      "Semicolon|/srv/team;files/multiplayer.mdb"
      "DoubleQuotes|/srv/say \"hi\"/multiplayer.mdb"
      "SingleQuote|/srv/it's/multiplayer.mdb"
      "StartsWithAQuote|\"/srv/quoted\"/multiplayer.mdb"
      "AllOfThem|/srv/a;b \"c\" 'd'/multiplayer.mdb"
      "UncPathWithASemicolon|\\\\fileserver\\share;1\\multiplayer.mdb"
      "SpacesAtTheEnds| /srv/spaced/multiplayer.mdb "
      "TabsAtTheEnds|\t/srv/tabbed/multiplayer.mdb\t")
    string(FIND "${case}" "|" bar)
    string(SUBSTRING "${case}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${case}" ${bar} -1 source)
    multiplayer_write_design("${dir}/${name}.design" PROVIDER "Microsoft.Jet.OLEDB.4.0" DATA_SOURCE "${source}")
  endforeach()
endfunction()
