// Values the second flavour's pages start from; everything else they ask the API for.
var prodnbr = "<% nvram_get(Brand.ProdNbr); %>";
var prodname = "<% nvram_get(Brand.ProdShortName); %>";
var firmware = "<% nvram_get(Properties.Firmware.SoftwareVersion); %>";
var language = "<% nvram_get(Properties.System.Language); %>";
