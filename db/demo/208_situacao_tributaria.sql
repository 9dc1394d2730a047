/* The tax situation of the demo goods: national origin, ICMS taxed in full ("000"), so the
   till accepts them in a sale; the delivery service keeps none (services carry no ICMS). */
UPDATE PRODUTOS SET ASITUACAOTRIB = '000'
WHERE ACODEMPRESA = '01' AND TIPOPRODUTO = '1' AND ASITUACAOTRIB IS NULL;
