/* Banks of the demo company, for the cheques taken at the till: codes of the central
   bank's register with their check digits. */
INSERT INTO BANCOS (ACODBANCO, ADESCRICAO, ACODEMPRESA, ADIGITOBANCO) VALUES ('001', 'Banco do Brasil S.A.', '01', '9');
INSERT INTO BANCOS (ACODBANCO, ADESCRICAO, ACODEMPRESA, ADIGITOBANCO) VALUES ('104', 'Caixa Econômica Federal', '01', '0');
INSERT INTO BANCOS (ACODBANCO, ADESCRICAO, ACODEMPRESA, ADIGITOBANCO) VALUES ('237', 'Banco Bradesco S.A.', '01', '2');
INSERT INTO BANCOS (ACODBANCO, ADESCRICAO, ACODEMPRESA, ADIGITOBANCO) VALUES ('341', 'Itaú Unibanco S.A.', '01', '7');
