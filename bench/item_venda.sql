/* The generated products made sellable at the till: an NCM of the register with its PIS and
   COFINS situations, the tax situation 000, and selling without stock allowed (one product
   in five has none). */
INSERT INTO TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) VALUES ('19059090', '01', '01');
UPDATE PRODUTOS SET CLASS_FISCAL = '19059090', ASITUACAOTRIB = '000' WHERE ACODEMPRESA = '01';
UPDATE TABPARAM SET LVENDERSEMESTOQUE = 'T' WHERE ACODEMPRESA = '01';
COMMIT;
